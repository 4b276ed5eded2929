-- oxlin_parvek_kp5_params.lua: the instrument's host parameters, shared by the controller script
-- (names, ranges and units for the host) and the parameter converter (defaults and where each
-- value goes in the graph). Values are plain: milliseconds, hertz, decibels, 0 to 1, or the
-- position of a choice. `module` is the graph module the value is sent to (every voice copy of
-- it), `id` its parameter id, and `toModule` turns the value into the module's own.
local function fromMilliseconds(ms)
    return ms / 1000
end

-- Two oscillators: the second is tuned against the first by semitones and a fine detune.
local waveforms = { 'Sine', 'Saw', 'Pulse' }
local semitones = {}
for s = -12, 12 do
    semitones[#semitones + 1] = string.format(s > 0 and '+%d st' or '%d st', s)
end

-- pm_vco's fine tuning bends by a quarter octave times the square of the distance from 64 over
-- 64; this is that distance for a detune in cents.
local function fineTuning(cents)
    local octaves = math.min(0.25, math.abs(cents) / 1200)
    local distance = 64 * math.sqrt(octaves / 0.25)
    return cents < 0 and 64 - distance or 64 + distance
end

return {
    { module = 'vco1', id = 4, name = 'Osc 1 Wave', min = 0, max = 2, default = 1, stepped = true,
      choices = waveforms },
    { module = 'vco1', id = 1, name = 'Osc 1 Octave', min = 0, max = 4, default = 2,
      stepped = true, choices = { '-2 oct', '-1 oct', '0 oct', '+1 oct', '+2 oct' },
      toModule = function(position) return position + 1 end }, -- pm_vco: 3 is no shift
    { module = 'vco2', id = 4, name = 'Osc 2 Wave', min = 0, max = 2, default = 2, stepped = true,
      choices = waveforms },
    { module = 'vco2', id = 2, name = 'Osc 2 Semitones', min = 0, max = 24, default = 12,
      stepped = true, choices = semitones }, -- pm_vco: 12 is no shift
    { module = 'vco2', id = 3, name = 'Osc 2 Detune', min = -50, max = 50, default = 7,
      formatter = 'cents', toModule = fineTuning },
    { module = 'noise', id = 65535, name = 'Noise', min = 0, max = 1, default = 0, stepped = true,
      choices = { 'Off', 'On' } },
    { module = 'noise', id = 2, name = 'Noise Tone', min = 20, max = 22000, mid = 2000,
      default = 6000, formatter = 'hertz' },
    { module = 'filter', id = 2, name = 'Cutoff', min = 30, max = 22000, mid = 1000,
      default = 2500, formatter = 'hertz' },
    { module = 'filter', id = 3, name = 'Resonance', min = 0.5, max = 10, mid = 2, default = 1,
      formatter = 'generic exponential' },
    { module = 'env', id = 1, name = 'Attack', min = 5, max = 15000, mid = 200, default = 5,
      formatter = 'milliseconds', toModule = fromMilliseconds },
    { module = 'env', id = 2, name = 'Decay', min = 5, max = 15000, mid = 400, default = 600,
      formatter = 'milliseconds', toModule = fromMilliseconds },
    { module = 'env', id = 3, name = 'Sustain', min = 0, max = 1, default = 0.6,
      formatter = 'percent' },
    { module = 'env', id = 4, name = 'Release', min = 5, max = 15000, mid = 400, default = 300,
      formatter = 'milliseconds', toModule = fromMilliseconds },
    { module = 'amp', id = 1, name = 'Volume', min = -40, max = 6, default = -16,
      formatter = 'decibels', toModule = function(db) return 10 ^ (db / 20) end },
}

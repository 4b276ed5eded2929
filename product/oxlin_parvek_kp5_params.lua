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

-- The effect slots choose from the rack's effects, in the rack's order.
local effects = {
    'Chorus (Mono)', 'Chorus (Stereo)', 'Flanger (Mono)', 'Flanger (Stereo)', 'Vibrato',
    'Ping Pong Delay', 'Digital Delay', 'Tape Delay', 'Phaser', 'Auto Wah', 'Wah Wah',
    'Notch Filter', 'Distortion', 'Tremolo (Mono)', 'Tremolo (Stereo)', 'Auto Wah 2', 'Wah Wah 2',
    'Auto Wah 3', '3 Band Eq', 'Distortion 2', 'Distortion 3', 'Distortion 4', 'Club Reverb',
    'Hall Reverb', 'Large Hall Reverb',
}
local function effectNamed(name)
    for i, effect in ipairs(effects) do
        if effect == name then
            return i - 1
        end
    end
end

local function decibelsToFactor(db)
    return 10 ^ (db / 20)
end

local params = {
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
      formatter = 'decibels', toModule = decibelsToFactor },
}

-- Five effect slots. Only the first plays at first, a chorus with a short tail, so a note still
-- ends in silence soon after its release.
local slotDefaults = {
    { effect = 'Chorus (Stereo)', on = 1 },
    { effect = 'Digital Delay', on = 0 },
    { effect = 'Distortion', on = 0 },
    { effect = 'Flanger (Stereo)', on = 0 },
    { effect = 'Ping Pong Delay', on = 0 },
}
for slot, default in ipairs(slotDefaults) do
    local module = 'fx' .. slot
    params[#params + 1] = { module = module, id = 1, name = 'FX ' .. slot .. ' Effect', min = 0,
        max = #effects - 1, default = effectNamed(default.effect), stepped = true,
        choices = effects }
    params[#params + 1] = { module = module, id = 65535, name = 'FX ' .. slot .. ' On', min = 0,
        max = 1, default = default.on, stepped = true, choices = { 'Off', 'On' } }
end

-- The equaliser-compressor's output gain, after the whole chain.
params[#params + 1] = { module = 'master', id = 153, name = 'Master Volume', min = -40, max = 6,
    default = 0, formatter = 'decibels', toModule = decibelsToFactor }

return params

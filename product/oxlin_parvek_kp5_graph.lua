-- oxlin_parvek_kp5_graph.lua: the demo instrument's graph. A polyphonic keyboard gives every
-- voice its gate, pitch (volts per octave, 0 at note 60) and velocity; one Lua module plays the
-- voices (oscillator, envelope, low-pass) and mixes them; the stereo output takes the mix.
local params = require 'oxlin_parvek_kp5_params'

local graph = {}

graph.voiceCount = 16
local pitchWheelRange = 2 / 12 -- volts for a full bend: two semitones

local sin, exp, abs, floor, huge = math.sin, math.exp, math.abs, math.floor, math.huge
local twoPi = 2 * math.pi
local silenceLevel = 1e-4 -- the envelope level at which a released voice stops

-- The voices module: process, set and get functions over the state of every voice.
function graph.newVoices(rate, voiceCount)
    local settings = {
        [1] = -9, -- volume, dB
        [2] = 2, -- waveform: 0 sine, 1 triangle, 2 saw, 3 square
        [3] = 5, -- attack, ms
        [4] = 400, -- decay, ms
        [5] = 0.6, -- sustain level
        [6] = 300, -- release, ms
        [7] = 4000, -- brightness (low-pass cut-off), Hz
        [8] = 0, -- detune, cents
    }
    local gain, attackStep, decayFactor, releaseFactor, lowPass, detune
    local ranges = {} -- module parameter id -> the host parameter's range
    for _, p in ipairs(params) do
        ranges[p.id] = { p.min, p.max }
    end

    local function derive()
        gain = 0.5 * 10 ^ (settings[1] / 20)
        attackStep = 1 / math.max(1, settings[3] * 0.001 * rate)
        -- decay and release approach their targets with a time constant of a fifth of the time
        decayFactor = exp(-5 / math.max(1, settings[4] * 0.001 * rate))
        releaseFactor = exp(-5 / math.max(1, settings[6] * 0.001 * rate))
        local cutoff = math.min(settings[7], 0.45 * rate)
        lowPass = 1 - exp(-twoPi * cutoff / rate)
        detune = 2 ^ (settings[8] / 1200)
    end
    derive()

    local voices = {}
    for v = 1, voiceCount do
        voices[v] = { stage = 0, level = 0, phase = 0, filtered = 0, gate = 0, pitch = 0,
                      velocity = 0, pan = (v % 2 == 0) and 0.35 or -0.35 }
    end
    local mixLeft, mixRight = {}, {}

    local function startOrStop(voice, gate)
        if gate > 0.5 and voice.gate <= 0.5 then
            voice.stage = 1
        elseif gate <= 0.5 and voice.gate > 0.5 and voice.stage ~= 0 then
            voice.stage = 4
        end
        voice.gate = gate
    end

    -- Adds frames from to to of one voice into the mix; the voice's settings hold throughout.
    local function render(voice, from, to)
        local waveform = settings[2]
        local sustain = settings[5]
        local increment = 261.6255653 * 2 ^ voice.pitch * detune / rate
        local stage, level, phase, filtered = voice.stage, voice.level, voice.phase, voice.filtered
        local amplitude = gain * voice.velocity
        local left, right = amplitude * (1 - voice.pan), amplitude * (1 + voice.pan)
        for k = from, to do
            if stage == 1 then
                level = level + attackStep
                if level >= 1 then
                    level = 1
                    stage = 2
                end
            elseif stage == 2 then
                level = sustain + (level - sustain) * decayFactor
            elseif stage == 4 then
                level = level * releaseFactor
                if level < silenceLevel then
                    level, stage = 0, 0
                end
            end
            local x
            if waveform == 0 then
                x = sin(twoPi * phase)
            elseif waveform == 1 then
                x = 1 - 4 * abs(phase - 0.5)
            elseif waveform == 2 then
                x = 2 * phase - 1
            else
                x = phase < 0.5 and 1 or -1
            end
            phase = phase + increment
            phase = phase - floor(phase)
            filtered = filtered + lowPass * (x - filtered)
            local y = filtered * level
            mixLeft[k] = mixLeft[k] + y * left
            mixRight[k] = mixRight[k] + y * right
            if stage == 0 then
                filtered = 0
                break
            end
        end
        -- A voice that met a value that is no number starts again silent rather than stay so.
        if not (abs(level) < huge and abs(filtered) < huge and abs(phase) < huge) then
            stage, level, phase, filtered = 0, 0, 0, 0
        end
        voice.stage, voice.level, voice.phase, voice.filtered = stage, level, phase, filtered
    end

    local function process(n, inputs, outputs)
        for k = 1, n do
            mixLeft[k], mixRight[k] = 0, 0
        end
        for v = 1, voiceCount do
            local voice = voices[v]
            local gate, pitch, velocity = inputs[3 * v - 2], inputs[3 * v - 1], inputs[3 * v]
            local first, last = gate[1], gate[n]
            if voice.stage ~= 0 or first > 0.5 or last > 0.5 then
                voice.pitch = pitch[n]
                if voice.gate <= 0.5 and (first > 0.5 or last > 0.5) then
                    voice.velocity = velocity[n]
                end
                if first == last and pitch[1] == pitch[n] then
                    startOrStop(voice, first)
                    render(voice, 1, n)
                else
                    -- the gate changes inside the block: render up to each change
                    local from = 1
                    for k = 1, n do
                        local g = gate[k]
                        if (g > 0.5) ~= (voice.gate > 0.5) then
                            if k > from then
                                render(voice, from, k - 1)
                            end
                            startOrStop(voice, g)
                            if g > 0.5 then
                                voice.velocity = velocity[k]
                            end
                            from = k
                        end
                    end
                    render(voice, from, n)
                end
            end
        end
        local left, right = outputs[1], outputs[2]
        for k = 1, n do
            left[k] = mixLeft[k]
            right[k] = mixRight[k]
        end
    end

    local function set(id, value)
        -- Only finite numbers: a NaN or an infinity would silence every voice.
        if settings[id] ~= nil and type(value) == 'number' and abs(value) < huge then
            local range = ranges[id]
            settings[id] = range and math.min(range[2], math.max(range[1], value)) or value
            derive()
        end
    end

    local function get(id)
        return settings[id]
    end

    return process, set, get
end

function graph.createLuaSynth(lib)
    local voiceCount = graph.voiceCount
    lib.add('keys', 'polyvkey', string.format('%.7f 1 %d', pitchWheelRange, voiceCount))
    local process, set, get = graph.newVoices(lib.getSamplingRate(), voiceCount)
    lib.addLua('voices', 3 * voiceCount, 2, process, set, get)
    for port = 1, 3 * voiceCount do
        lib.connect('keys', port, 'voices', port)
    end
    lib.add('out', 'stereo_audio_out')
    lib.connect('voices', 1, 'out', 1)
    lib.connect('voices', 2, 'out', 2)
end

return graph

-- oxlin_parvek_kp5_graph.lua: the instrument's graph. A polyphonic keyboard gives every voice
-- its gate, pitch (octaves, 0 at middle C) and velocity. A voice: two oscillators and a noise
-- source summed into the voice filter, an envelope and the amplifier, which pans the voice to a
-- stereo pair. The amplifier follows the envelope every millisecond, so notes start within a
-- millisecond of each other anywhere in the host's block. Two summing mixers add the voices'
-- pairs into the effect chain: five effect slots that the chain runs in its own order, then the
-- equaliser-compressor before the stereo output. Voices that have fallen silent sleep until the
-- keyboard gives them a note.
local graph = {}

graph.voiceCount = 64
graph.effectSlots = 5
local pitchWheelRange = 2 / 12 -- octaves for a full bend: two semitones
local keyTracking = 64 -- pm_vco's first modulation depth on the MIDI scale: 64 follows 1:1
local velocityOctaves = 2 -- the envelope's peak from velocity 0 to 1: a quarter to twice

-- A plain value for a module and every voice copy of it (name_2, name_3, ...).
local function setEveryVoice(lib, name, id, value)
    lib.setInternalValue(name, id, value)
    for voice = 2, graph.voiceCount do
        lib.setInternalValue(name .. '_' .. voice, id, value)
    end
end

function graph.createLuaSynth(lib)
    local voices = graph.voiceCount
    lib.add('keys', 'pm_polyvkey', string.format('%.7f 1 %d', pitchWheelRange, voices))
    lib.attachPolyTimeSaver('keys') -- a note wakes its voice

    lib.setPolyphony(voices)
    lib.setPolyTimeSaverDelay(0.05)
    lib.beginPolyTimeSaver()
    lib.addPoly('vco1', 'pm_vco')
    lib.addPoly('vco2', 'pm_vco')
    lib.addPoly('noise', 'pm_noise')
    lib.addPoly('mix', 'plus', '3')
    lib.addPoly('filter', 'pm_multimode_filter')
    lib.addPoly('env', 'pm_vadsr', '0.005 0.6 0.6 0.3')
    lib.addPoly('amp', 'pm_amp_kp8')
    lib.endPolyTimeSaver()
    lib.polyTimeSaverCheck('amp', 1)

    -- Keyboard outputs 3k+1 to 3k+3 are voice k's gate, pitch and velocity; the oscillators
    -- follow the pitch octave for octave.
    for _, oscillator in ipairs({ 'vco1', 'vco2' }) do
        lib.connectMonoToPoly('keys', 1, 3, oscillator, 1)
        lib.connectMonoToPoly('keys', 2, 3, oscillator, 2)
        setEveryVoice(lib, oscillator, 5, keyTracking)
    end
    lib.connectMonoToPoly('keys', 1, 3, 'env', 1)
    lib.connectMonoToPoly('keys', 3, 3, 'env', 2) -- velocity, centred on 0.5, scales the peak
    setEveryVoice(lib, 'env', 7, velocityOctaves)
    lib.connect('vco1', 1, 'mix', 1)
    lib.connect('vco2', 1, 'mix', 2)
    lib.connect('noise', 1, 'mix', 3)
    lib.connect('mix', 1, 'filter', 1)
    lib.connect('filter', 1, 'amp', 1)
    lib.connect('env', 1, 'amp', 3)

    lib.add('left', 'polymixer', tostring(voices))
    lib.connectPolyToMono('amp', 1, 'left', 1, 1)
    lib.add('right', 'polymixer', tostring(voices))
    lib.connectPolyToMono('amp', 2, 'right', 1, 1)

    -- The chain feeds each slot from the one before it; slot k's outputs come back to the
    -- chain's inputs 3 + 2k and 4 + 2k. Slots register in slot order, while the graph is built.
    lib.add('chain', 'module_reorderer')
    lib.connect('left', 1, 'chain', 1)
    lib.connect('right', 1, 'chain', 2)
    for k = 0, graph.effectSlots - 1 do
        local slot = 'fx' .. (k + 1)
        lib.add(slot, 'multi_effect')
        lib.connect(slot, 1, 'chain', 3 + 2 * k)
        lib.connect(slot, 2, 'chain', 4 + 2 * k)
        lib.setCapability('chain', 'pointer', slot)
    end

    lib.add('master', 'qel_eq_comp')
    lib.connect('chain', 1, 'master', 1)
    lib.connect('chain', 2, 'master', 2)
    lib.add('out', 'stereo_audio_out')
    lib.connect('master', 1, 'out', 1)
    lib.connect('master', 2, 'out', 2)
end

return graph

-- oxlin_parvek_kp5_params.lua: the demo instrument's host parameters, shared by the controller
-- script (names, ranges and units for the host) and the parameter converter (defaults and where
-- each value goes in the graph). Values are plain: milliseconds, hertz, decibels, 0 to 1.
-- `id` is the parameter id of the voices module that the value is sent to.
return {
    { id = 1, name = 'Volume', min = -60, max = 6, default = -9,
      formatter = 'decibels' },
    { id = 2, name = 'Waveform', min = 0, max = 3, default = 2, stepped = true,
      choices = { 'Sine', 'Triangle', 'Saw', 'Square' } },
    { id = 3, name = 'Attack', min = 1, max = 5000, mid = 100, default = 5,
      formatter = 'milliseconds' },
    { id = 4, name = 'Decay', min = 1, max = 5000, mid = 300, default = 400,
      formatter = 'milliseconds' },
    { id = 5, name = 'Sustain', min = 0, max = 1, default = 0.6, formatter = 'percent' },
    { id = 6, name = 'Release', min = 1, max = 10000, mid = 400, default = 300,
      formatter = 'milliseconds' },
    { id = 7, name = 'Brightness', min = 20, max = 20000, mid = 1000, default = 4000,
      formatter = 'hertz' },
    { id = 8, name = 'Detune', min = -50, max = 50, default = 0, formatter = 'cents' },
}

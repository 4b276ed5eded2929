-- multi_parameter_converter.lua: required into the graph's Lua state as multiParameterConverter.
-- Keeps the plain value of every host parameter of each engine and sends it to the graph's
-- voices module as that module's parameter, through the engine's parameter functions.
local converter = {}

local engines = {} -- engine (light user data) -> { params, values, functions, voices }

local function send(engine, index)
    local p = engine.params[index]
    if engine.functions and engine.voices and p then
        engine.functions.setParameter(engine.voices, p.id, engine.values[index])
    end
end

function converter.createConverterForObject(object, description)
    local params = require(description)
    local engine = { params = params, values = {} }
    for i, p in ipairs(params) do
        engine.values[i] = p.default
    end
    engines[object] = engine
end

-- Called whenever the graph was (re)built: the new graph gets every value.
function converter.initOldSchoolParametersForObject(object, functions)
    local engine = engines[object]
    if not engine then
        return
    end
    engine.functions = functions
    engine.voices = functions.getModuleIdFromName('voices')
    for i = 1, #engine.params do
        send(engine, i)
    end
end

function converter.setOldSchoolParameterForObject(object, index, value)
    local engine = engines[object]
    if not engine or not engine.params[index] or type(value) ~= 'number' then
        return
    end
    engine.values[index] = value
    send(engine, index)
end

function converter.getOldSchoolParameterForObject(object, index)
    local engine = engines[object]
    return engine and engine.values[index] or 0
end

function converter.getParameterCountForObject(object)
    local engine = engines[object]
    return engine and #engine.params or 0
end

function converter.getExportedParameterCountForObject(object)
    return converter.getParameterCountForObject(object)
end

function converter.getRequiredOldSchoolOutputFloatForObject(object)
    return {}
end

return converter

-- multi_parameter_converter.lua: required into the graph's Lua state as multiParameterConverter.
-- Keeps the plain value of every host parameter of each engine and sends it, converted to the
-- module's own value, to the parameter's module and every voice copy of it (named name_2,
-- name_3, ... in the graph), through the engine's parameter functions.
local converter = {}

local engines = {} -- engine (light user data) -> { params, values, functions, targets }

-- The module indices of a module and of its voice copies.
local function voiceModules(functions, name)
    local indices = {}
    local index = functions.getModuleIdFromName(name)
    local voice = 2
    while index do
        indices[#indices + 1] = index
        index = functions.getModuleIdFromName(name .. '_' .. voice)
        voice = voice + 1
    end
    return indices
end

local function send(engine, i)
    local p = engine.params[i]
    local modules = engine.targets and engine.targets[i]
    if not (p and modules) then
        return
    end
    local value = engine.values[i]
    if p.toModule then
        value = p.toModule(value)
    end
    for _, module in ipairs(modules) do
        engine.functions.setDirectParameter(module, p.id, value)
    end
end

-- Finite numbers only, within the parameter's range; a stepped one on its steps.
local function accepted(p, value)
    if type(value) ~= 'number' or not (math.abs(value) < math.huge) then
        return nil
    end
    value = math.min(p.max, math.max(p.min, value))
    if p.stepped then
        value = math.floor(value + 0.5)
    end
    return value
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
    engine.targets = {}
    local byName = {}
    for i, p in ipairs(engine.params) do
        if p.module then
            byName[p.module] = byName[p.module] or voiceModules(functions, p.module)
            engine.targets[i] = byName[p.module]
        end
        send(engine, i)
    end
end

function converter.setOldSchoolParameterForObject(object, index, value)
    local engine = engines[object]
    local p = engine and engine.params[index]
    value = p and accepted(p, value)
    if value == nil then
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

-- synth_controller.lua: required into the controller's Lua state. Describes the host parameters,
-- saves and restores the instance's state and answers the system's callbacks.
local params = require 'oxlin_parvek_kp5_params'

appInfo = {
    defaultViewWidth = 640,
    defaultViewHeight = 400,
}

local stateHeader = 'oxlin_parvek_kp5 state 2'

callbacks = callbacks or {}

function callbacks.initialize() end

function callbacks.idle() end

function callbacks.safe() end

function callbacks.instanceWillClose() end

function callbacks.dispatchGUIMessage(message) end

function callbacks.enableNKS() end

function callbacks.nksMainThreadCallback() end

function callbacks.initMultiParameterController(controller)
    for i, p in ipairs(params) do
        local info = {
            name = p.name,
            min = p.min,
            max = p.max,
            mid = p.mid,
            canAutomate = true,
            formatter = p.formatter,
        }
        if p.stepped then
            info.index = p.choices
            info.formatterIndex = p.choices
        end
        controller:SetParameterInfo(i, info)
    end
    controller:NotifyParameterInfoChanged()
end

-- The state is text: a header line, then one "name=value" line per host parameter, in plain
-- units, then one "host name=value" line per continuous parameter with the value the host reads
-- (0 to 1): a plain value and the host value it came from are not always one another's exact
-- image, so both are kept. Restoring reads what it recognises and clamps it to the parameter's
-- range; a state without host values (as the first products wrote) gives each plain value's own.
-- The host values follow every plain value, so a reader that knows no host values skips them.
function callbacks.saveState()
    local lines = { stateHeader }
    for i, p in ipairs(params) do
        local value = synth.getParameter(i) or p.default
        lines[#lines + 1] = string.format('%s=%.9g', p.name, value)
    end
    for i, p in ipairs(params) do
        local value = not p.stepped and synth.getHostValue(i)
        if value then
            lines[#lines + 1] = string.format('host %s=%.9g', p.name, value)
        end
    end
    return table.concat(lines, '\n') .. '\n'
end

function callbacks.restoreState(state)
    if type(state) ~= 'string' or state:sub(1, #stateHeader + 1) ~= stateHeader .. '\n' then
        return
    end
    local byName = {}
    for i, p in ipairs(params) do
        byName[p.name] = i
    end
    local hostValues = {}
    for name, text in state:gmatch('([^\n=]+)=([^\n]*)\n') do
        local hostName = name:match('^host (.+)$')
        local i = byName[hostName or name]
        local value = tonumber(text)
        if i and value and value == value then
            if hostName then
                hostValues[i] = value
            else
                local p = params[i]
                value = math.min(p.max, math.max(p.min, value))
                if p.stepped then
                    value = math.floor(value + 0.5)
                end
                synth.setParameter(i, value)
            end
        end
    end
    -- After the plain values: a host value is taken only where it stands for the plain value set.
    for i = 1, #params do
        if hostValues[i] then
            synth.setHostValue(i, hostValues[i])
        end
    end
    host.updateParameters()
end

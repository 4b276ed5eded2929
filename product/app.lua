-- app.lua: the editor panel, required into the controller's Lua state by the GUI. One slider per
-- host parameter, laid out in columns from the parameter list, with the parameter's name and
-- value above it; a drag edits the parameter (the host sees the edit begin, the values and its
-- end), and the host's changes move the slider and its value.
local params = require 'oxlin_parvek_kp5_params'

callbacks = callbacks or {}

local columns = 2
local margin, rowHeight = 16, 24
local labelHeight = 12
local width = (appInfo and appInfo.defaultViewWidth) or 640
local height = (appInfo and appInfo.defaultViewHeight) or 400
local values = {}
local dragged = nil

local background = { 24, 26, 30, 255 }
local track = { 60, 64, 72, 255 }
local fill = { 222, 140, 40, 255 }
local notch = { 24, 26, 30, 255 }
local label = { 200, 204, 212, 255 }
local labelFont = platformGUI.createFont(1, 0, 11)

-- The cell of parameter i, its label line above its slider: x, y, w, h.
local function cellBounds(i)
    local rows = math.ceil(#params / columns)
    local cellWidth = (width - margin * (columns + 1)) / columns
    local cellHeight = math.max(8, math.min(rowHeight, (height - margin * 2) / math.max(rows, 1)))
    local column = (i - 1) % columns
    local row = math.floor((i - 1) / columns)
    local x = margin + column * (cellWidth + margin)
    local y = margin + row * cellHeight
    return math.floor(x), math.floor(y), math.floor(cellWidth), math.floor(cellHeight)
end

-- The slider of parameter i, below its label: x, y, w, h.
local function sliderBounds(i)
    local x, y, w, h = cellBounds(i)
    local top = math.min(labelHeight, h - 2)
    return x, y + top, w, math.max(2, h - top - 2)
end

-- The value as the panel shows it: the choice's name, or the number with its unit.
local units = { cents = 'ct', hertz = 'Hz', milliseconds = 'ms', decibels = 'dB', percent = '%' }
local function valueText(i)
    local p = params[i]
    local value = values[i] or p.default
    if p.choices then
        return p.choices[math.floor(value - p.min + 0.5) + 1] or ''
    end
    if p.formatter == 'percent' then
        value = value * 100
    end
    local magnitude = math.abs(value)
    local decimals = magnitude >= 100 and 0 or (magnitude >= 10 and 1 or 2)
    local text = string.format('%.' .. decimals .. 'f', value)
    local unit = units[p.formatter]
    return unit and (text .. ' ' .. unit) or text
end

local function fraction(i)
    local p = params[i]
    local value = values[i] or p.default
    if p.max <= p.min then
        return 0
    end
    return math.max(0, math.min(1, (value - p.min) / (p.max - p.min)))
end

local function add(list, ...)
    for k = 1, select('#', ...) do
        list.n = list.n + 1
        list[list.n] = (select(k, ...))
    end
end

-- One line of text fitted into the box, shortened when it is too long.
local function addText(list, text, x, y, w, justification)
    add(list, 410, x, y, w, label[1], label[2], label[3], label[4], text, justification, labelFont,
        labelHeight, 0, 1, '', false, true, 1)
end

function callbacks.onPaint(x, y, w, h)
    local list = { n = 0 }
    add(list, 250, x, y, w, h, unpack(background))
    for i, p in ipairs(params) do
        local cx, cy, cw = cellBounds(i)
        local nameWidth = math.floor(cw * 0.6)
        addText(list, p.name, cx, cy, nameWidth, 1)
        addText(list, valueText(i), cx + nameWidth, cy, cw - nameWidth, 3)
        local sx, sy, sw, sh = sliderBounds(i)
        add(list, 250, sx, sy, sw, sh, unpack(track))
        add(list, 250, sx, sy, math.floor(sw * fraction(i) + 0.5), sh, unpack(fill))
        if p.stepped then
            local steps = p.max - p.min
            for s = 1, steps - 1 do
                local nx = sx + math.floor(sw * s / steps)
                add(list, 120, nx, sy, sh, notch[1], notch[2], notch[3], notch[4], 1, 0)
            end
        end
    end
    return list
end

-- The parameter whose cell (label or slider) is at x, y.
local function sliderAt(x, y)
    for i in ipairs(params) do
        local cx, cy, cw, ch = cellBounds(i)
        if x >= cx and x < cx + cw and y >= cy and y < cy + ch then
            return i
        end
    end
end

local function redrawSlider(i)
    local cx, cy, cw, ch = cellBounds(i)
    platformGUI.redraw(cx, cy, cw, ch)
end

local function dragTo(i, x)
    local p = params[i]
    local sx, _, sw = sliderBounds(i)
    local value = p.min + math.max(0, math.min(1, (x - sx) / sw)) * (p.max - p.min)
    if p.stepped then
        value = math.floor(value + 0.5)
    end
    values[i] = value
    controller.setParameter(i, value)
    redrawSlider(i)
end

function callbacks.onMouseDown(x, y, button)
    if button ~= 1 then
        return
    end
    dragged = sliderAt(x, y)
    if dragged then
        controller.beginParameterChange(dragged)
        dragTo(dragged, x)
    end
end

function callbacks.onMouseDrag(x, y)
    if dragged then
        dragTo(dragged, x)
    end
end

function callbacks.onMouseUp()
    if dragged then
        controller.endParameterChange(dragged)
        dragged = nil
    end
end

function callbacks.windowSizeChanged(w, h)
    width, height = w, h
end

function callbacks.parameterChanged(i, value)
    if params[i] and values[i] ~= value then
        values[i] = value
        redrawSlider(i)
    end
end

function callbacks.initParameters()
    for i in ipairs(params) do
        values[i] = controller.getParameter(i)
    end
    platformGUI.setTimerInterval(0.05)
    platformGUI.redraw()
end

function callbacks.onTimer()
    controller.syncParameters()
    controller.checkForIncomingMessages()
end

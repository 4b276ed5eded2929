-- app.lua: the editor panel, required into the controller's Lua state by the GUI. One slider per
-- host parameter, laid out in columns from the parameter list; a drag edits the parameter (the
-- host sees the edit begin, the values and its end), and the host's changes move the slider.
local params = require 'oxlin_parvek_kp5_params'

callbacks = callbacks or {}

local columns = 2
local margin, rowHeight = 16, 24
local width = (appInfo and appInfo.defaultViewWidth) or 640
local height = (appInfo and appInfo.defaultViewHeight) or 400
local values = {}
local dragged = nil

local background = { 24, 26, 30, 255 }
local track = { 60, 64, 72, 255 }
local fill = { 222, 140, 40, 255 }
local notch = { 24, 26, 30, 255 }

-- The slider of parameter i: x, y, w, h.
local function sliderBounds(i)
    local rows = math.ceil(#params / columns)
    local cellWidth = (width - margin * (columns + 1)) / columns
    local cellHeight = math.max(8, math.min(rowHeight, (height - margin * 2) / math.max(rows, 1)))
    local column = (i - 1) % columns
    local row = math.floor((i - 1) / columns)
    local x = margin + column * (cellWidth + margin)
    local y = margin + row * cellHeight
    return math.floor(x), math.floor(y), math.floor(cellWidth), math.floor(cellHeight * 0.6)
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

function callbacks.onPaint(x, y, w, h)
    local list = { n = 0 }
    add(list, 250, x, y, w, h, unpack(background))
    for i, p in ipairs(params) do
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

local function sliderAt(x, y)
    for i in ipairs(params) do
        local sx, sy, sw, sh = sliderBounds(i)
        if x >= sx and x < sx + sw and y >= sy and y < sy + sh then
            return i
        end
    end
end

local function redrawSlider(i)
    local sx, sy, sw, sh = sliderBounds(i)
    platformGUI.redraw(sx, sy, sw, sh)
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

-- support.lua: runs first in every Lua state of the product. It makes the product folder the
-- first place where require looks for scripts, each script's precompiled .lbin twin before it.
local folder = (os.getenv('PROGRAMFILES') or '/opt') .. '/Tevrin Sound Labs/Oxlin Parvek KP-5/'
PRODUCT_FOLDER = folder
package.path = folder .. '?.lbin;' .. folder .. '?.lua;' .. package.path

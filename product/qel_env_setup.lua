-- qel_env_setup.lua: required right after support.lua in every Lua state; gathers what the
-- system told the scripts about where and how they run.
local environment = {
    productFolder = PRODUCT_FOLDER,
    productDirectory = PRODUCT_DIRECTORY,
    hostName = plugInHostName,
    pluginFormat = plugInFormat,
    isStandalone = QEL_IS_STANDALONE == true,
}
return environment

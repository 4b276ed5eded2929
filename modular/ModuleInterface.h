// The empty root of the class-based module hierarchy.
#pragma once

class ModuleInterface
{
};

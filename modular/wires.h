// The modular engine's chief header: the module record, ports and signals, parameters and
// messages, module state text and the value listener.
#pragma once

#include "modular/QelGuiQueueWriter.h"
#include "modular/message.h"
#include "modular/module.h"
#include "modular/module_parameters.h"
#include "modular/port.h"
#include "modular/setup_messages.h"
#include "modular/signal_pool.h"
#include "modular/signals.h"
#include "modular/state_text.h"

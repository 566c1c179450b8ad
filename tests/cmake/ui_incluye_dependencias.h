#pragma once

#include "ui/main_window/main_window_dependencias.h"
#include "ui/widgets/toast.h"

#pragma once

#include "ui/widgets/toast.h"
#  include "../container.h"

#pragma once

#include "container.h"

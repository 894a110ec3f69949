// (tests to come)
#include "PanelRig.h"

#include <gtest/gtest.h>

#include "trend_chart/trendseries.h"

#include <gtest/gtest.h>

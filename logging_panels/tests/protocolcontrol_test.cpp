#include "logging_panels/currentprotocolcontrol.h"
#include "logging_panels/eventprotocolcontrol.h"

#include <gtest/gtest.h>

TEST(ProtocolControlTest, Builds)
{
    EventProtocolControl e;
    CurrentProtocolControl c;
    EXPECT_EQ(e.m_filesize(), QStringLiteral("{ 864kB }"));
}

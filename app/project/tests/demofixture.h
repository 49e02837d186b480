#pragma once

// The project-file test bench in demo mode: the demo device database, the data layer in demo mode,
// an empty program folder and the demo data written into a user folder, both in the test's folder.

#include "projectfixture.h"

#include "app/project/demodatafile.h"
#include "app/project/frmsimulation.h"

#include <QDir>

class DemoProjectTest : public ProjectTest {
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        db.LoadData(dataPath(QStringLiteral("demo_devices.xml")));
        dl.setDemoMode(true);
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("program")));
        project::setDemoDataWriteFolder(path(QStringLiteral("user")));
    }
    void TearDown() override
    {
        project::setDemoDataWriteFolder(QString());
        ProjectTest::TearDown();
    }

    // What a simulation window uses of this bench: its data layer, main control, texts and
    // program folder.
    SimulationHost simulationHost()
    {
        SimulationHost host;
        host.dataLayer = &dl;
        host.control = &control;
        host.texts = &texts;
        host.programFolder = path(QStringLiteral("program"));
        return host;
    }
};

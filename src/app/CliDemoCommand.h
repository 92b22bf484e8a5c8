#pragma once

#include <QStringList>

// `demo`: (re)creates the demo installation in the home (DemoInstallation) and prints what it made;
// returns the process exit code: 0 created, 1 failed, 2 wrong arguments.
int RunDemoCommand(const QStringList& arguments);

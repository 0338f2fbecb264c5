/*
 * Checks that GetWindowsMajorVersion() gives the leading number of the running kernel's release as
 * uname() reports it. atoi() stops at the first character that is no digit, so a release of
 * "6.8.0" counts as 6.
 */
#include "core/system_version.h"

#include "test_support.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcess>
#include <QResource>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeZone>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

using namespace wendax;


namespace {

TEST(SystemVersion, MajorVersionIsTheKernels)
{
    utsname uts {};
    ASSERT_EQ(::uname(&uts), 0);
    EXPECT_EQ(GetWindowsMajorVersion(), std::atoi(uts.release));
    EXPECT_GT(GetWindowsMajorVersion(), 0);
}

} // namespace

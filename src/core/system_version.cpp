#include "core/system_version.h"

#include <QString>
#include <QSysInfo>

namespace wendax {

int GetWindowsMajorVersion()
{
    // "6.1.0-18-amd64" on Linux, "10.0.19045" on Windows. WENDAX_KERNEL_VERSION
    // stands in for it, so that tests can play the program on an older system.
    const QString kernel = qEnvironmentVariableIsSet("WENDAX_KERNEL_VERSION")
                               ? qEnvironmentVariable("WENDAX_KERNEL_VERSION")
                               : QSysInfo::kernelVersion();
    qsizetype digits = 0;
    while (digits < kernel.size() && digits < 9 && kernel.at(digits).isDigit())
        ++digits;
    return digits == 0 ? 0 : kernel.left(digits).toInt();
}

} // namespace wendax

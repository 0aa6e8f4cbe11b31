#include "support/sandbox.h"

#include <QtGlobal>

namespace testsupport {

SandboxServer sandbox()
{
    SandboxServer s;
    s.host = qEnvironmentVariable("VLM_TEST_HOST");
    s.port = qEnvironmentVariableIntValue("VLM_TEST_PORT");
    s.socket = qEnvironmentVariable("VLM_TEST_SOCKET");
    s.user = qEnvironmentVariable("VLM_TEST_USER");
    s.password = qEnvironmentVariable("VLM_TEST_PASSWORD");
    s.available = !s.user.isEmpty() && (!s.socket.isEmpty() || s.port > 0);
    return s;
}

bool serverRequired()
{
    return qEnvironmentVariable("CI") == QLatin1String("true");
}

}  // namespace testsupport

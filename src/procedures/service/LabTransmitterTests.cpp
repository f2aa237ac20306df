#include "procedures/service/LabThread.h"

// The transmitter tests are not built yet: until they are, a task that
// reaches one ends with an error, never with a report that could pass for a
// result. (The controller's test never passes validation in this model.)

void LabThread::systemTransmitterControllerTest(ushort, ushort, ushort)
{
    m_error = notBuilt("systemTransmitterControllerTest");
}

void LabThread::systemTransmitterTest(ushort, ushort, ushort, ushort)
{
    m_error = notBuilt("systemTransmitterTest");
}

#include "procedures/service/LabThread.h"

// The cable, connector and receiver tests are not built yet: until they are,
// a task that reaches one ends with an error, never with a report that could
// pass for a result.

void LabThread::systemCableInsulationTest(uchar, uchar, uchar, ushort, ushort)
{
    m_error = notBuilt("systemCableInsulationTest");
}

void LabThread::systemCableIntegrityTest(uchar)
{
    m_error = notBuilt("systemCableIntegrityTest");
}

void LabThread::systemPanelConnectorsTest(uchar, uchar, uchar)
{
    m_error = notBuilt("systemPanelConnectorsTest");
}

void LabThread::systemReceiverCalibrationTest(ushort, ushort)
{
    m_error = notBuilt("systemReceiverCalibrationTest");
}

void LabThread::systemReceiverPolarityTest()
{
    m_error = notBuilt("systemReceiverPolarityTest");
}

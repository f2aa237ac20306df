#pragma once

#include "support/ServerBench.h"

#include <memory>

class SimulatedField;

// The whole server on the simulated instrument standing on a simulated field,
// with the receivers' calibration factors known to the server as an
// initialisation would have read them: what the measuring tasks run on.
class FieldBench : public ServerBench
{
public:
    FieldBench();
    ~FieldBench();

    bool start();

    SimulatedField& field() { return *m_field; }

private:
    std::shared_ptr<SimulatedField> m_field;
};

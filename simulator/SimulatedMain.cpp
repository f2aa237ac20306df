#include "SimulatedInstrument.h"
#include "model/Hardware.h"
#include "server/Info.h"
#include "server/Server.h"

#include <QCoreApplication>
#include <QDebug>

// The server as it runs on the controller, with the simulated instrument in
// place of "can0", so that a client can be tried on any machine.
int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    Server server(nullptr, [] {
        auto* instrument = new SimulatedInstrument;
        // Samples come at the receivers' own rate, as on the real line.
        instrument->setSamplePacing(SamplePacing::AtRate);
        return instrument;
    });
    Info info(Hardware::ServerSide::Property::Name, nullptr);
    qInfo().noquote() << QStringLiteral("Simulated instrument: the hardware units are simulated, no CAN bus is used "
                                        "(task channel on port %1, identity block on port %2)")
                             .arg(Server::Port)
                             .arg(Info::Port);
    return application.exec();
}

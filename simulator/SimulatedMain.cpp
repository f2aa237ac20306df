#include "SimulatedInstrument.h"
#include "SimulatedOptions.h"
#include "model/Hardware.h"
#include "server/Info.h"
#include "server/Server.h"

#include <QCoreApplication>
#include <QDebug>

#include <cstdio>

// The server as it runs on the controller, with the simulated instrument in
// place of "can0", so that a client can be tried on any machine.
int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);

    // Nothing may listen before the options are known to be good.
    SimulatedOptions options;
    switch (options.parse(QCoreApplication::arguments())) {
    case SimulatedOptions::Outcome::Help:
        std::fputs(qPrintable(SimulatedOptions::help()), stdout);
        return 0;
    case SimulatedOptions::Outcome::Error:
        std::fprintf(stderr, "measurement-server-simulated: %s\n", qPrintable(options.error()));
        return SimulatedOptions::UsageError;
    case SimulatedOptions::Outcome::Run:
        break;
    }

    const std::shared_ptr<SimulatedEnvironment> environment = options.makeEnvironment();
    Server server(nullptr, [environment] { return SimulatedOptions::makeInstrument(environment); });
    Info info(Hardware::ServerSide::Property::Name, nullptr);
    qInfo().noquote() << QStringLiteral("Simulated instrument: the hardware units are simulated, no CAN bus is used "
                                        "(task channel on port %1, identity block on port %2)")
                             .arg(Server::Port)
                             .arg(Info::Port);
    qInfo().noquote() << options.summary();
    return application.exec();
}

/*
 * Runs the task server and the identity sender together in one Qt event loop.
 */
#include "model/Hardware.h"
#include "server/Info.h"
#include "server/Server.h"

#include <QCoreApplication>

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    Server server(nullptr);
    Info info(Hardware::ServerSide::Property::Name, nullptr);
    return application.exec();
}

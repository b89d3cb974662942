// The network backend as a module of its own (ccu_link_net), loaded by the port device the first
// time a network port is opened: linked into the programs, Qt Network and what it pulls in
// (Kerberos, libproxy: ten libraries) would cost every start of the window about 1.7 MB.
#include <QtGlobal>

#include "link/qt/network_serial_device.h"

extern "C" Q_DECL_EXPORT ccu::SerialDevice* ccu_make_network_device() { return new ccu::NetworkSerialDevice; }

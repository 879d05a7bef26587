#include "app/connect.h"

#include "app/connection_text.h"
#include "app/listing.h"
#include "app/main_window.h"
#include "app/state.h"
#include "app/texts.h"
#include "runtime/events.h"

namespace {

constexpr int kWaitingTimerInterval = 150;
constexpr int kProgressMinimum = 0;
constexpr int kProgressMaximum = 100;
constexpr int kProgressStep = 1;

}  // namespace

void OnWindowCreated() { StartThread(ConnectWorker); }

void ConnectWorker()
{
    WorkerGate::Pass pass = workerGate.Enter();
    if (!pass) {
        return;
    }
    // Login and password always go, so the text is always the login form.
    const bool connected = database->ConnectSqlServer(
        ConnectionTextValue(settings.serverName),
        ConnectionTextValue(settings.databaseName.value_or(kDefaultDatabaseName)),
        ConnectionTextValue(settings.loginName), ConnectionTextValue(settings.loginPassword));
    // The exit routine may have begun while the driver had this thread.
    if (workerGate.IsClosed()) {
        return;
    }
    connectState = connected ? 1 : 0;
    if (!connected) {
        WriteUnitProperty(MainWindow(), kStatusLabel, UnitProperty::Caption, kConnectFailedText);
        WriteUnitProperty(MainWindow(), kStatusLabel, UnitProperty::TextColor, kFailureColor);
    }
}

void OnInitClick()
{
    const WindowDescription& window = MainWindow();
    WriteUnitProperty(window, kTimerUnit, UnitProperty::Interval, kWaitingTimerInterval);
    WriteUnitProperty(window, kProgressUnit, UnitProperty::Visible, 1);
    WriteUnitProperty(window, kProgressUnit, UnitProperty::Position, kProgressMinimum);
    WriteUnitProperty(window, kStatusLabel, UnitProperty::Caption, kConnectWaitingText);
    WriteUnitProperty(window, kStatusLabel, UnitProperty::TextColor, kProgressColor);
    // Without the connection the listing waits for a further click.
    if (connectState == 1) {
        // Not examined: a listing that cannot start has ended, and the
        // buttons are swapped all the same.
        StartFileListing();
        WriteUnitProperty(window, kCleanLogButton, UnitProperty::Visible, 1);
        WriteUnitProperty(window, kInitButton, UnitProperty::Visible, 0);
    }
}

void OnTimerTick()
{
    const WindowDescription& window = MainWindow();
    WriteUnitProperty(window, kProgressUnit, UnitProperty::Visible, 1);
    WriteUnitProperty(window, kProgressUnit, UnitProperty::Maximum, kProgressMaximum);
    WriteUnitProperty(window, kProgressUnit, UnitProperty::Minimum, kProgressMinimum);
    WriteUnitProperty(window, kProgressUnit, UnitProperty::Position,
                      ReadUnitProperty(window, kProgressUnit, UnitProperty::Position) + kProgressStep);
    if (connectState == 1) {
        WriteUnitProperty(window, kTimerUnit, UnitProperty::Interval, 0);
        WriteUnitProperty(window, kProgressUnit, UnitProperty::Position, kProgressMaximum);
    }
}

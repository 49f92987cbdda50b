#pragma once

class QWidget;

namespace reelcast {

class TProcessingForm;
class TSettingsFrame;

// "Convert Now!": the preview stops, the check boxes as the user left them go to the tasks, and
// the processing window converts the checked tasks in the order the list shows them, beside the
// main window, which stays usable. The window goes by itself when the batch is over.
TProcessingForm* ConvertNow(QWidget* owner, TSettingsFrame& settings);

}  // namespace reelcast

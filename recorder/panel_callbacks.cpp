// The panel's callbacks: the readout text, the lamp's image and the readout's
// tooltip, which read the recorder's state when called and keep no copy, and
// the two click routines, which switch recording and reset the log.
#include <stdio.h>

#include "recorder_module.h"

// The host's text buffer is of the host's size, which the module is not
// told. The longest readout, "Events = 2147483647" (EventCount never goes
// below 0 nor above INT32_MAX), is 19 characters and a NUL: the write is
// bounded to those 20 bytes, and nothing is written without a buffer.
static const size_t ReadoutTextSize = 20;

double HOSTCALL EventReadoutText(GaugeTextElement* element) {
    if (element && element->textBuffer)
        snprintf(element->textBuffer, ReadoutTextSize, "Events = %05d", static_cast<int>(EventCount));
    return 0.0;
}

double HOSTCALL ActiveLampValue(GaugeImageByValueElement*) { return LoggingActive == 1 ? 1.0 : 0.0; }

const char* HOSTCALL LastEventTooltipText(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {
    return LastEventName && LastEventName[0] ? LastEventName : "(null)";
}

int32_t HOSTCALL ToggleLogging(uint32_t, uint32_t) {
    LoggingActive = LoggingActive == 0 ? 1 : 0;
    if (LoggingActive == 0) WriteOutRecords(WriteOutActivateOff);
    return 0;
}

int32_t HOSTCALL ResetLog(uint32_t, uint32_t) {
    WriteOutRecords(WriteOutReset);
    return 0;
}

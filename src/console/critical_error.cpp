// critical_error.cpp -- the critical-error routine.
//
// It runs inside DOS, which allows only its console functions (01h-0Ch) there: the
// message and the question go out character by character through 02h, the key
// comes from 0Ch/08h, and whether a redirected input still holds a key from 0Bh.
// Nothing here touches the buffered streams.
#include "console/critical_error.h"

#include "dos/format.h"
#include "dos/text.h"

namespace full {

uint16_t standard_input_info;

namespace {

constexpr uint8_t class_writing = 0x01, class_not_disk = 0x80;
constexpr uint16_t character_device = 0x8000;  // in the device header's attribute word
constexpr uint16_t info_device = 0x80, info_null = 0x04;
constexpr char answer_letters[] = "YNQASGC";  // only Y, N and Q are taken here

// Indexed by the DOS error code; codes above 13 use the last entry.
const char *const error_texts[] = {
    "Write protect error", "Invalid unit", "Not ready", "Invalid device request", "Data error! (CRC)",
    "Invalid device request parameters", "Seek error", "Invalid media type", "Sector not found",
    "Printer out of paper", "Write fault", "Read fault", "General failure", "Internal error",
};
constexpr uint8_t last_error_text = sizeof error_texts / sizeof error_texts[0] - 1;

void put_text(const char *text)
{
    while (*text != '\0')
        console_write_char(*text++);
}

}  // namespace

bool check_console_input()
{
    if (standard_input_info & info_device)
        return (standard_input_info & info_null) == 0;
    return key_waiting();  // a file: 0Bh tells whether it still holds data
}

CriticalAnswer on_critical_error(const CriticalError &error)
{
    const char *text = error_texts[error.error_code < last_error_text ? error.error_code : last_error_text];
    const char *operation = (error.error_class & class_writing) ? "writing" : "reading";
    char message[80];
    if (!(error.error_class & class_not_disk))
        format_text(message, sizeof message, "\r\n%s %s drive %c\r\n", text, operation, 'A' + error.drive);
    else if (error.device_attributes & character_device)
        format_text(message, sizeof message, "\r\n%s %s device %s\r\n", text, operation, error.device_name);
    else
        text_copy(message, "\r\nCritical device error\r\n", sizeof message);
    put_text(message);
    // Fail exists from DOS 3.1 on; before, abort stands for it and for quit.
    DosVersion version = dos_version();
    bool fail_exists = version.major > 3 || (version.major == 3 && version.minor >= 10);
    for (;;) {
        if (!check_console_input())
            return fail_exists ? critical_quit : critical_abort;
        put_text("OK to retry (y/n)? ");
        char key = console_read_key_flushed();
        console_write_char(key);
        put_text("\r\n");
        int answer = text_find(answer_letters, upcase_ascii(key));
        if (key == '\0' || answer < 0 || answer > 2)
            continue;
        if (answer == 0)
            return critical_retry;
        if (!fail_exists)
            return critical_abort;
        return answer == 1 ? critical_fail : critical_quit;
    }
}

void install_critical_error_handler()
{
    standard_input_info = handle_device_info(0);
    install_critical_error_routine(on_critical_error);
}

}  // namespace full

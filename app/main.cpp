/*
 * Runs the user interface and returns its result as exit status.
 */
#include "ui/application.h"

int main() {
    return selka::ui::RunApplication(selka::ui::application_info);
}

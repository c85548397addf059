/*
 * Copies the typed settings and the checked input into one request, leaving the price files, dry
 * run and price rule options at their defaults.
 */
#include "runs/update/runrequest.h"

RunRequest runRequestFrom(const WindowSettings& typed, const CheckedInput& checked,
                          const QString& iniPath) {
    RunRequest request;
    request.typed = typed;
    request.checked = checked;
    request.taxColumn = taxColumnOf(typed.taxIndex);
    request.review = typed.review;
    request.iniPath = iniPath;
    return request;
}

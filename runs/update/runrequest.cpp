#include "runs/update/runrequest.h"

#include <iterator>

RunRequest runRequestFrom(const WindowSettings& typed, const CheckedInput& checked,
                          const QString& iniPath) {
    static const QString columns[] = {QStringLiteral("M_TAX1"), QStringLiteral("M_TAX2"),
                                      QStringLiteral("M_TAX3"), QStringLiteral("M_TAX4")};
    RunRequest request;
    request.typed = typed;
    request.checked = checked;
    request.taxColumn = typed.taxIndex >= 0 && typed.taxIndex < int(std::size(columns))
                            ? columns[typed.taxIndex]
                            : QString();
    request.review = typed.review;
    request.iniPath = iniPath;
    return request;
}

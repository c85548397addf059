/*
 * Writes a terminal's settings file from a fixed text in which only the terminal ID varies. An
 * existing file is replaced, and a failure at any stage of writing is thrown as Failure.
 */
#include "demo/frontpos.h"

#include "common/failure.h"
#include "common/files.h"

#include <QFile>

namespace demo {

void writeFrontPosSettings(const QString& folder, const QString& terminalId) {
    // The ID goes in as it stands, so POS01 gives the line ID=POS01. Line endings are spelled out
    // here, and the rates in the tax labels match the 6 % and 0 % of shopTaxCodes.
    const QByteArray contents = "[TERMINAL]\r\n"
                                "ID=" +
                                terminalId.toUtf8() +
                                "\r\n"
                                "OUTLET=001\r\n"
                                "RECEIPT PREFIX=R\r\n"
                                "\r\n"
                                "[RECEIPT]\r\n"
                                "HEADER 1=KEDAI RUNCIT MAJU JAYA\r\n"
                                "HEADER 2=12 JALAN PASAR, TAMAN MELATI\r\n"
                                "FOOTER 1=THANK YOU, PLEASE COME AGAIN\r\n"
                                "FOOTER 2=GOODS SOLD ARE NOT RETURNABLE\r\n"
                                "\r\n"
                                "[PRINTER]\r\n"
                                "PORT=COM1\r\n"
                                "BAUD=9600\r\n"
                                "COLUMNS=42\r\n"
                                "CUT=1\r\n"
                                "\r\n"
                                "[DRAWER]\r\n"
                                "KICK=27,112,0,25,250\r\n"
                                "\r\n"
                                "[DISPLAY]\r\n"
                                "PORT=COM2\r\n"
                                "IDLE LINE 1=WELCOME\r\n"
                                "IDLE LINE 2=\r\n"
                                "\r\n"
                                "[ROUNDING]\r\n"
                                "ENABLED=1\r\n"
                                "STEP=0.05\r\n"
                                "\r\n"
                                "[TAX]\r\n"
                                "TAXABLE AMOUNT 1=S - 6%\r\n"
                                "TAX 1=Tax - 6%\r\n"
                                "TAXABLE AMOUNT 2=Z - 0%\r\n"
                                "TAX 2=Tax - 0%\r\n";
    const QString path = joinPath(folder, QStringLiteral("varnelpos.ini"));
    QFile file(path);
    // Opened without text mode, which on Windows would add a second carriage return to each line.
    // The written size is compared with the full length to catch a short write, and the flush
    // brings out errors that buffering would otherwise hide until the file closes.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(contents) != contents.size() || !file.flush())
        throw Failure(QStringLiteral("Unable to write to %1").arg(path));
}

} // namespace demo

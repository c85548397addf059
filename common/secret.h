#pragma once

#include <QByteArray>
#include <QString>

#include <string>

// The operator's password on its way from the prompt to the login: the one owner of its
// bytes, never copied, wiped once when it goes. A move hands the bytes over and wipes the
// source (a moved-from string may keep its bytes in place).
class Secret {
  public:
    Secret() = default;
    ~Secret() { wipe(); }
    Secret(Secret&& other) noexcept;
    Secret& operator=(Secret&& other) noexcept;
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;

    // Takes the text a prompt read (as UTF-8) and overwrites the text's characters in place,
    // in the buffer every shared copy of it sees, so that the prompt keeps none of it.
    static Secret take(QString& typed);
    static Secret take(QByteArray& typed);

    // A second owner of the same bytes, for a prompt that answers more than one login from
    // one reading (a password file). Both are wiped when they go.
    Secret duplicate() const;

    const std::string& bytes() const { return bytes_; }
    // For the Firebird layer's parameter blocks, built in a Secret of their own.
    std::string& bytes() { return bytes_; }
    bool empty() const { return bytes_.empty(); }

  private:
    void wipe() noexcept;

    std::string bytes_;
};

/*
 * Wraps the client's parameter block builder: the constructor obtains one of the given kind, the
 * chained calls add to it in call order, and bytes() copies out what it has gathered so far. The
 * inserts and reads each use a Status of their own, so one that fails throws. withPassword() adds
 * to the builder too, so it belongs after the other items and once per block.
 */
#include "firebird/parameterblock.h"

#include "firebird/firebirdstatus.h"

#include <cstring>

using namespace Firebird;

namespace fb {

ParameterBlock::ParameterBlock(unsigned kind) {
    Status status;
    builder_ = master()->getUtilInterface()->getXpbBuilder(&status, kind, nullptr, 0);
}

ParameterBlock::~ParameterBlock() {
    builder_->dispose();
}

ParameterBlock& ParameterBlock::tag(unsigned char tag) {
    Status status;
    builder_->insertTag(&status, tag);
    return *this;
}

ParameterBlock& ParameterBlock::number(unsigned char tag, int value) {
    Status status;
    builder_->insertInt(&status, tag, value);
    return *this;
}

ParameterBlock& ParameterBlock::text(unsigned char tag, const char* value) {
    Status status;
    builder_->insertString(&status, tag, value);
    return *this;
}

std::string ParameterBlock::bytes() const {
    Status status;
    const auto* buffer = reinterpret_cast<const char*>(builder_->getBuffer(&status));
    return std::string(buffer, builder_->getBufferLength(&status));
}

Secret ParameterBlock::withPassword(unsigned char tag, const Secret* password) {
    static const Secret none;
    const std::string& bytes = (password ? *password : none).bytes();
    if (bytes.size() > 255)
        throw DatabaseError(QStringLiteral("The password is too long"));
    const std::string placeholder(bytes.size(), '*');
    Status status;
    builder_->insertBytes(&status, tag, placeholder.data(),
                          static_cast<unsigned>(placeholder.size()));
    Secret block;
    block.bytes() = this->bytes();
    // The placeholder was inserted last, so its bytes are the block's tail: in a block of 20 bytes
    // with a password of 5, the copy starts at offset 15.
    if (!bytes.empty())
        std::memcpy(&block.bytes()[block.bytes().size() - bytes.size()], bytes.data(),
                    bytes.size());
    return block;
}

} // namespace fb

#pragma once

#include "firebird/firebird.h"

#include <firebird/Interface.h>

#include <string>

// Shared by the sources of the Firebird layer only: the one builder of the parameter blocks
// the client takes (database, transaction, service attach and service start).
namespace fb {

class ParameterBlock {
  public:
    // IXpbBuilder::DPB, TPB, SPB_ATTACH or SPB_START.
    explicit ParameterBlock(unsigned kind);
    ~ParameterBlock();
    ParameterBlock(const ParameterBlock&) = delete;
    ParameterBlock& operator=(const ParameterBlock&) = delete;

    ParameterBlock& tag(unsigned char tag);
    ParameterBlock& number(unsigned char tag, int value);
    ParameterBlock& text(unsigned char tag, const char* value);
    std::string bytes() const;

    // The block with the password last. The builder holds only a placeholder of its length,
    // overwritten in the returned copy, so every copy of the password is one that is wiped.
    // It is always there, even empty: the client would otherwise take one from the
    // environment.
    Secret withPassword(unsigned char tag, const Secret* password);

  private:
    Firebird::IXpbBuilder* builder_ = nullptr;
};

} // namespace fb

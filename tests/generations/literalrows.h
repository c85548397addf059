#pragma once

#include "common/sqlvalue.h"
#include "generations/generation.h"
#include "pricing/figures.h"
#include "pricing/rate.h"

#include <QByteArray>

#include <vector>

// The row writes of a run as the back office's own tool spells them: one UPDATE per row with
// every value written into the text ("UPDATE Mas_Stock_Price SET M_Tax_Rate = 0, ...
// WHERE M_LEVEL = '1'AND M_PLULINKID = 'ABC001'"). The run binds the same values instead;
// the tests run these texts beside it as the model its stored values must match to the bit,
// and log the run's rows in this form.
namespace literal {

// A row the run wrote, from the values it bound to its generation's row statement (the
// written columns in order, then the key): numbers as the texts they carry, kept prices as
// stored, nulls as NULL, keys quoted.
QByteArray rowStatement(GenerationId generation, const std::vector<SqlValue>& values);

// The same texts made from the figures of a row, each column in its own number form.
QByteArray varnel7PriceRow(pricing::Rate newRate, const pricing::PriceRowFigures& figures,
                           const QByteArray& level, const QByteArray& pluLinkId);
QByteArray varnel8Item(pricing::Rate newRate, const pricing::ItemFigures& figures,
                       const QByteArray& stockId);

} // namespace literal

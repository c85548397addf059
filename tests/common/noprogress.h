#pragma once

#include "runs/runprogress.h"

#include <QList>
#include <QString>

// A run driven with no window and no terminal: its progress goes nowhere.
struct NoProgress : RunProgress {
    void setPhase(const QString&, int) override {}
    void setPosition(int) override {}
    void setMaximum(int) override {}
    void advance() override {}
    void finish() override {}
};

// A run's progress as the operator follows it: each phase with its text, its maximum, and
// every position it showed, in order.
struct RecordingProgress : RunProgress {
    struct Phase {
        QString text;
        int maximum = 0;
        QList<int> positions;
    };
    QList<Phase> phases;

    void setPhase(const QString& text, int maximum) override {
        phases.append({text, maximum, {}});
        position_ = maximum > 0 ? 0 : position_;
    }
    void setPosition(int position) override { record(position_ = position); }
    void setMaximum(int maximum) override {
        if (!phases.isEmpty())
            phases.last().maximum = maximum;
    }
    void advance() override { record(++position_); }
    void finish() override {}

  private:
    void record(int position) {
        if (phases.isEmpty())
            phases.append(Phase());
        phases.last().positions.append(position);
    }
    int position_ = 0;
};

#pragma once
// The column captions of an item model that follow the language: the model answers headerData from
// them and takes setHeaderData into them, which is where the language writes a view's
// "Columns[i].Text" rows.
#include <QAbstractItemModel>
#include <QStringList>
#include <QVariant>

class TColumnCaptions {
public:
    explicit TColumnCaptions(QStringList texts) : Texts(std::move(texts)) {}
    QStringList Texts;

    // The caption of a horizontal section for the display role, else no value.
    QVariant Header(int section, Qt::Orientation orientation, int role) const;
    // Takes a caption of a horizontal section (display or edit role) and tells the model's views;
    // false for anything else.
    bool Set(QAbstractItemModel& model, int section, Qt::Orientation orientation, const QVariant& value, int role);
};

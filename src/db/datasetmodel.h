#pragma once

#include "db/databaseerror.h"

#include <QAbstractTableModel>
#include <QPointer>

namespace db {

class DataSet;

/// A table model over a DataSet: one row per record, one column per field. Rows that are
/// still on the server are fetched in blocks (canFetchMore/fetchMore) as a view scrolls.
/// Editing a cell puts the record into Edit and sets the value; submit() posts and revert()
/// cancels. Errors never leave the model (Qt's event loop cannot carry them): the operation
/// returns false and errorOccurred() carries the error to whoever shows it.
///
/// The data set is not owned and must outlive the model or be replaced first.
class DataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        IsNullRole = Qt::UserRole + 1,  ///< bool: the cell is NULL
        BytesRole,                      ///< QByteArray: the cell as the server sent it
    };

    explicit DataSetModel(QObject* parent = nullptr);
    ~DataSetModel() override;

    void setDataSet(DataSet* dataSet);
    DataSet* dataSet() const { return m_dataSet; }
    /// Rows fetched per fetchMore() (default 1000).
    void setFetchBlockSize(int rows) { m_blockSize = rows > 0 ? rows : 1; }
    int fetchBlockSize() const { return m_blockSize; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

public slots:
    bool submit() override;
    void revert() override;

signals:
    void errorOccurred(const db::DatabaseError& error);

private:
    void onRowsAboutToBeInserted(qsizetype first, qsizetype last);
    void onRowsInserted(qsizetype first, qsizetype last);
    void onRowsAboutToBeRemoved(qsizetype first, qsizetype last);
    void onRowsRemoved(qsizetype first, qsizetype last);
    void onRowChanged(qsizetype row);

    QPointer<DataSet> m_dataSet;
    int m_rowCount = 0;  // follows the data set's signals, so views see each change once
    int m_blockSize = 1000;
};

}  // namespace db

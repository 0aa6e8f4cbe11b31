#pragma once

#include <Qsci/qscilexercustom.h>

#include <QByteArray>
#include <QSet>
#include <QStringList>

#include <vector>

/// The SQL colouring of TvlMemo: "--" line comments, "/*" "*/" block comments, '…' strings,
/// numbers, symbols and the reserved words of the editor settings. Styles carry the colours;
/// TvlMemo sets them from the editor settings. A block comment or a string may run over many
/// lines: each line's end state is kept as Scintilla's line state, so restyling starts at the
/// first changed line and never rescans the text above it.
class TvlSQLLexer : public QsciLexerCustom {
    Q_OBJECT
public:
    enum TStyle { stDefault = 0, stComment, stString, stSymbol, stNumber, stReserve, stCount };

    explicit TvlSQLLexer(QObject* parent = nullptr);

    const char* language() const override { return "SQL"; }
    QString description(int style) const override;
    void styleText(int start, int end) override;

    /// The reserved words, compared without case; words of ASCII letters, digits, "_" and "$".
    void SetReserveWords(const QStringList& Words);
    bool IsReserveWord(const QByteArray& UpperWord) const { return FReserve.contains(UpperWord); }

    /// Styles UTF-8 text that starts at a line start in state State (0 plain, 1 in a block
    /// comment, 2 in a string). Styles receives one style per byte; LineStates the state that
    /// carries over each line end ('\n', or a '\r' not followed by '\n'), one per line end in
    /// order. Returns the state at the end of the text.
    int Scan(const QByteArray& Text, int State, QByteArray& Styles, std::vector<int>& LineStates) const;

private:
    QSet<QByteArray> FReserve;
};

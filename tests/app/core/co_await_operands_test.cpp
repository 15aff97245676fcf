// g++ 12 destroys an object built inside the operand of a co_await (or beside it, in a call that
// takes the await's result) once more than it built it, so an awaited call takes only objects that
// already have a name: plain names and their members, `std::move` of one, `this`, constants, and
// pointers or references to names. Anything else (a lambda, a string literal, a braced list, a
// call's result) is named in a local before the await.
#include "support/await_task.h"
#include "support/source_files.h"

#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace pellacorda {
namespace {

// Letters and digits are Unicode ones here, whereas the pattern in `buildsNothing` starts a name
// with an ASCII letter or underscore.
bool isIdentifierChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// `source` with its comments blanked and the insides of its string and character literals
// replaced, lines kept, so that no bracket or keyword in a text is mistaken for code.
QString codeOnly(const QString &source)
{
    // Characters are replaced one for one and none is removed, so an index into the result is also
    // an index into `source`. `temporariesInCoAwaits` depends on this: it searches the blanked
    // code but quotes the original text.
    QString code = source;
    const qsizetype size = code.size();
    // Keeps newlines so that lines can be counted later. The check against `size` matters because
    // an escape at the very end of the text can push `to` past it.
    const auto blank = [&](qsizetype from, qsizetype to, QChar filler) {
        for (qsizetype i = from; i < to && i < size; ++i)
            if (code[i] != QLatin1Char('\n'))
                code[i] = filler;
    };
    qsizetype i = 0;
    while (i < size) {
        const QChar c = code[i];
        const QChar next = i + 1 < size ? code[i + 1] : QChar();
        if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
            const qsizetype end = code.indexOf(QLatin1Char('\n'), i);
            const qsizetype stop = end < 0 ? size : end;
            blank(i, stop, QLatin1Char(' '));
            i = stop;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const qsizetype end = code.indexOf(QLatin1String("*/"), i + 2);
            const qsizetype stop = end < 0 ? size : end + 2;
            blank(i, stop, QLatin1Char(' '));
            i = stop;
        } else if (c == QLatin1Char('"') && i > 0 && code[i - 1] == QLatin1Char('R')) {
            // A raw string ends at its own delimiter, not at the first quote. For `R"x(a)x"` the
            // text between the quote and the bracket is `x`, so the closing sequence is `)x"`, and
            // quotes inside the body are passed over.
            const qsizetype open = code.indexOf(QLatin1Char('('), i);
            const QString closing =
                QLatin1Char(')') + code.mid(i + 1, open - i - 1) + QLatin1Char('"');
            const qsizetype end = code.indexOf(closing, open);
            const qsizetype stop = end < 0 ? size : end + closing.size();
            // Both outer quotes stay while the delimiter, brackets and body become filler, so the
            // literal still reads as a literal but has no brackets left to count.
            blank(i + 1, stop - 1, QLatin1Char('x'));
            i = stop;
        } else if (c == QLatin1Char('"') ||
                   (c == QLatin1Char('\'') && !(i > 0 && code[i - 1].isDigit()))) {
            // An apostrophe right after a digit does not get here, so the separator in `1'000`
            // opens no character literal.
            qsizetype end = i + 1;
            // A backslash skips the character after it, so an escaped quote does not end the
            // literal. A newline does end it, which limits an unclosed quote to its own line.
            while (end < size && code[end] != c && code[end] != QLatin1Char('\n'))
                end += code[end] == QLatin1Char('\\') ? 2 : 1;
            // The quotes remain, so an argument that is a string literal still fails
            // `buildsNothing`.
            blank(i + 1, end, QLatin1Char('x'));
            i = end + 1;
        } else {
            ++i;
        }
    }
    return code;
}

qsizetype skipSpaces(const QString &code, qsizetype i)
{
    while (i < code.size() && code[i].isSpace())
        ++i;
    return i;
}

// The index just past the bracket group that opens at `i`.
qsizetype pastGroup(const QString &code, qsizetype i)
{
    // One counter serves all three bracket kinds, which relies on balanced code with its texts
    // already blanked by `codeOnly`. For `(a[0], {b})` the depth goes 1, 2, 1, 2, 1, 0 and the
    // index after the last bracket is returned; a group that is not closed runs to the end of the
    // code.
    int depth = 0;
    for (; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char('{'))
            ++depth;
        else if ((c == QLatin1Char(')') || c == QLatin1Char(']') || c == QLatin1Char('}')) &&
                 --depth == 0)
            return i + 1;
    }
    return code.size();
}

// Past the template arguments opening at `i`, or `i` itself where the `<` compares.
qsizetype pastTemplateArguments(const QString &code, qsizetype i)
{
    // Counts angle brackets character by character, so `>>` closes two levels. Whether the `<`
    // opened template arguments is settled by what follows the matching `>`.
    int depth = 0;
    for (qsizetype j = i; j < code.size(); ++j) {
        const QChar c = code[j];
        if (c == QLatin1Char('<')) {
            ++depth;
        } else if (c == QLatin1Char('>')) {
            if (--depth == 0) {
                // `runOnWorker<Report>(` counts as template arguments because a bracket follows,
                // as would a brace or `::`. In `a < b > c` a name follows, so the `<` is taken as
                // a comparison and `i` comes back unchanged.
                const qsizetype after = skipSpaces(code, j + 1);
                const bool named =
                    after < code.size() &&
                    (code[after] == QLatin1Char('(') || code[after] == QLatin1Char('{') ||
                     code.mid(after, 2) == QLatin1String("::"));
                return named ? j + 1 : i;
            }
        } else if (c == QLatin1Char('(') || c == QLatin1Char('[')) {
            // Jumps over a nested group, so a comparison inside it is not counted. The minus one
            // makes up for the loop's own increment.
            j = pastGroup(code, j) - 1;
        } else if (c == QLatin1Char(';') || c == QLatin1Char('{') || c == QLatin1Char(')') ||
                   c == QLatin1Char('}') || code.mid(j, 2) == QLatin1String("&&") ||
                   code.mid(j, 2) == QLatin1String("||")) {
            // A statement end, a brace, an unmatched closing bracket or a logical operator at this
            // level means the `<` was a comparison.
            return i;
        }
    }
    return i;
}

// Past a name, qualified or not, with its template arguments.
qsizetype pastName(const QString &code, qsizetype i)
{
    // Each turn takes one part of a qualified name: `std::chrono::milliseconds(0)` takes three and
    // stops at the bracket. Dots and arrows are left to `operandEnd`.
    for (;;) {
        if (code.mid(i, 2) == QLatin1String("::"))
            i = skipSpaces(code, i + 2);
        const qsizetype start = i;
        while (i < code.size() && isIdentifierChar(code[i]))
            ++i;
        // No identifier here, so nothing was consumed; callers get back the position where the
        // name should have begun.
        if (i == start)
            return i;
        if (i < code.size() && code[i] == QLatin1Char('<'))
            i = pastTemplateArguments(code, i);
        // Spaces are passed only to look for a further `::`. The returned index stays right behind
        // the name, because `operandEnd` tells `Options{` from a block by whether a space comes
        // between.
        const qsizetype after = skipSpaces(code, i);
        if (code.mid(after, 2) != QLatin1String("::"))
            return i;
        i = after;
    }
}

// The end of the unary expression a co_await applies to, starting at `i`: a primary expression
// and the calls, subscripts and member accesses that follow it.
qsizetype operandEnd(const QString &code, qsizetype i)
{
    // In `m_source.download(url);` the first name ends at the dot, the loop takes the member, then
    // the bracket group, and stops at the semicolon, so the operand ends just past the closing
    // bracket.
    i = skipSpaces(code, i);
    while (i < code.size() && QStringLiteral("*&!-~").contains(code[i]))
        i = skipSpaces(code, i + 1);
    // A leading bracket is either a parenthesized expression or a lambda's capture list.
    if (i < code.size() && (code[i] == QLatin1Char('(') || code[i] == QLatin1Char('[')))
        i = pastGroup(code, i);
    else
        i = pastName(code, i);
    for (;;) {
        const qsizetype next = skipSpaces(code, i);
        if (next >= code.size())
            return i;
        const QChar c = code[next];
        if (c == QLatin1Char('(') || c == QLatin1Char('[') ||
            (c == QLatin1Char('{') && next == i && isIdentifierChar(code[i - 1]))) {
            // Also reached by a brace that touches the name before it, as in `Options{true, 2}`:
            // that is an object being built and belongs to the operand.
            i = pastGroup(code, next);
        } else if (c == QLatin1Char('{') && next != i) {
            return i; // The body that follows a lambda's call, or a statement's block.
        } else if (code.mid(next, 2) == QLatin1String("->") ||
                   (c == QLatin1Char('.') && code.mid(next, 3) != QLatin1String("..."))) {
            // Steps over one character for a dot and two for an arrow. An ellipsis was excluded by
            // the condition, so it ends the operand.
            i = pastName(code, skipSpaces(code, next + (c == QLatin1Char('.') ? 1 : 2)));
        } else {
            return i;
        }
    }
}

// Whether `argument` names an object that already exists (or is a constant) instead of building
// one.
bool buildsNothing(const QString &argument)
{
    // Matches optional `*` or `&` signs, then identifiers joined by `::`, `.` or `->`. Brackets,
    // quotes and operators between names do not fit, so calls, literals and sums such as `offset +
    // size` are rejected.
    static const QString name =
        QStringLiteral(R"((?:[*&]\s*)*(?:::\s*)?[A-Za-z_]\w*(?:\s*(?:::|\.|->)\s*[A-Za-z_]\w*)*)");
    // Allows a name, `std::move` of a name, or a number, with digit separators and suffixes.
    // `this`, `true` and `nullptr` pass as ordinary identifiers. `arg` fills in both places marked
    // `%1`.
    static const QRegularExpression plain(
        QStringLiteral(R"(^(?:%1|std\s*::\s*move\s*\(\s*%1\s*\)|-?\s*\d[\w'.]*|-?\s*\.\d[\w']*)$)")
            .arg(name));
    return plain.match(argument.trimmed()).hasMatch();
}

// A stretch of text given by position rather than by content, so that it can be cut from the
// blanked code for checking and from the original for the message.
struct Span
{
    qsizetype start;
    qsizetype size;
};

// The arguments of the bracket group spanning [open, close) of `code`, split at its own commas and
// trimmed.
QList<Span> groupArguments(const QString &code, qsizetype open, qsizetype close)
{
    QList<Span> arguments;
    // Trims by moving the two ends inward instead of copying text, so the span begins at the
    // argument's first visible character and the reported line is that of the object.
    const auto add = [&](qsizetype from, qsizetype to) {
        while (from < to && code[from].isSpace())
            ++from;
        while (to > from && code[to - 1].isSpace())
            --to;
        arguments << Span{from, to - from};
    };
    qsizetype start = open + 1;
    // `close` lies just past the closing bracket, hence the minus one. Nested groups are jumped
    // over, so `f(a, g(b, c))` gives `a` and `g(b, c)`.
    for (qsizetype i = open + 1; i < close - 1; ++i) {
        const QChar c = code[i];
        if (c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char('{')) {
            i = pastGroup(code, i) - 1;
        } else if (c == QLatin1Char(',')) {
            add(start, i);
            start = i + 1;
        }
    }
    // Adds the piece after the last comma, or the only piece. Empty brackets give an empty list,
    // so a call without arguments has nothing to report.
    if (!code.mid(start, close - 1 - start).trimmed().isEmpty() || !arguments.isEmpty())
        add(start, close - 1);
    return arguments;
}

// The opening brackets of the calls whose arguments hold the position `at` of `code`, innermost
// first, up to the start of the statement.
QList<qsizetype> enclosingCalls(const QString &code, qsizetype at)
{
    // Words that can stand before a round bracket without being a function's name. Reaching one
    // ends the search, as its bracket holds a condition or a result, not call arguments.
    static const QStringList statements = {QStringLiteral("if"),     QStringLiteral("while"),
                                           QStringLiteral("for"),    QStringLiteral("switch"),
                                           QStringLiteral("return"), QStringLiteral("co_return"),
                                           QStringLiteral("catch"),  QStringLiteral("co_await")};
    // Walks backwards from `at`, with `depth` counting the groups already closed on the way. An
    // opening bracket met at depth zero therefore encloses the position. For `show(format(co_await
    // total()), x)` that gives the bracket of `format`, then that of `show`.
    QList<qsizetype> calls;
    int depth = 0;
    for (qsizetype i = at - 1; i >= 0; --i) {
        const QChar c = code[i];
        if (c == QLatin1Char(')') || c == QLatin1Char(']') || c == QLatin1Char('}')) {
            ++depth;
        } else if (c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char('{')) {
            if (depth > 0) {
                --depth;
                continue;
            }
            // An enclosing brace or square bracket is a block, a lambda body, a braced list or a
            // subscript. Stopping here keeps an await in a lambda's body from being tied to the
            // call the lambda is passed to.
            if (c != QLatin1Char('('))
                return calls;
            // Finds the word before the bracket: `before` ends on its last character and `word`
            // just ahead of its first, so an empty `callee` means no name stands there.
            qsizetype before = i - 1;
            while (before >= 0 && code[before].isSpace())
                --before;
            qsizetype word = before;
            while (word >= 0 && isIdentifierChar(code[word]))
                --word;
            const QString callee = code.mid(word + 1, before - word);
            if (statements.contains(callee))
                return calls;
            // A call's bracket follows a name, or the end of template arguments, of another call
            // or of a subscript. Any other round bracket only groups an expression, so it is not
            // listed and the walk goes on outward.
            if (!callee.isEmpty() || (before >= 0 && QStringLiteral(">)]").contains(code[before])))
                calls << i;
        } else if (c == QLatin1Char(';') && depth == 0) {
            // Only a semicolon at depth zero ends the statement; one inside a lambda body already
            // closed on the way is passed over.
            return calls;
        }
    }
    return calls;
}

QString collapsed(const QString &text)
{
    // Joins the lines of a multi-line operand into one. A text of 101 characters is cut to 97 plus
    // three dots, which keeps the limit at 100.
    QString single = text.simplified();
    if (single.size() > 100)
        single = single.left(97) + QStringLiteral("...");
    return single;
}

// Every co_await in `source` whose operand builds an object, as "file:line: ..." lines.
QStringList temporariesInCoAwaits(const QString &file, const QString &source)
{
    static const QRegularExpression keyword(QStringLiteral(R"(\bco_await\b)"));
    // Searching the blanked copy means a `co_await` in a comment or a text finds no match.
    const QString code = codeOnly(source);
    QStringList found;
    for (auto await = keyword.globalMatch(code); await.hasNext();) {
        const QRegularExpressionMatch match = await.next();
        const qsizetype start = match.capturedEnd();
        const qsizetype end = operandEnd(code, start);
        // Positions come from `code`, but the quoted pieces are cut from `source`, so the message
        // shows the real literals. The line is the newlines before the object plus one, which may
        // be below the line of the `co_await`.
        const auto report = [&](Span built, const char *where) {
            found << QStringLiteral("%1:%2: co_await %3 %4 `%5`; name it before the await")
                         .arg(file)
                         .arg(code.left(built.start).count(QLatin1Char('\n')) + 1)
                         .arg(collapsed(source.mid(start, end - start)), QLatin1String(where),
                              collapsed(source.mid(built.start, built.size)));
        };
        // `skipped` is the position of the await when its surrounding call is checked: the
        // argument that contains it is the awaited result, not something built beside it. Inside
        // the operand there is nothing to leave out, and -1 lies in no argument.
        const auto reportBuilt = [&](qsizetype open, qsizetype skipped, const char *where) {
            for (const Span &argument : groupArguments(code, open, pastGroup(code, open)))
                if ((skipped < argument.start || skipped >= argument.start + argument.size) &&
                    !buildsNothing(code.mid(argument.start, argument.size)))
                    report(argument, where);
        };
        // An object built beside the await, in a call that takes its result, lives across it
        // just the same.
        for (const qsizetype call : enclosingCalls(code, match.capturedStart()))
            reportBuilt(call, match.capturedStart(), "is an argument beside");
        // From here on the operand itself is examined, after the calls around it.
        const qsizetype first = skipSpaces(code, start);
        if (first < end && code[first] == QLatin1Char('[')) {
            report(Span{first, end - first}, "builds"); // A lambda, called in place.
            continue;
        }
        // Visits the operand's outermost groups in turn, so both calls in `a(x).b(y)` are checked.
        // A braced group is reported whole, the others argument by argument.
        for (qsizetype i = first; i < end; ++i) {
            const QChar c = code[i];
            if (c == QLatin1Char('{'))
                report(Span{i, pastGroup(code, i) - i}, "builds");
            else if (c == QLatin1Char('(') || c == QLatin1Char('['))
                reportBuilt(i, -1, "builds");
            else
                continue;
            // Inner groups need no visit of their own: an argument containing a call or braces has
            // already failed `buildsNothing`.
            i = pastGroup(code, i) - 1;
        }
    }
    return found;
}

// Runs small snippets through `temporariesInCoAwaits`. The rows marked false matter as much as the
// others: they hold the forms that must stay allowed, or that only look like an await.
TEST(CoAwaitOperandsTest, TheCheckFindsEveryObjectBuiltInAnOperand)
{
    struct Row
    {
        const char *name;
        const char *source;
        bool builds;
    };
    const Row rows[] = {
        {"a lambda", "co_await m_source.download(url, [self](double f) { self->go(f); });", true},
        {"a string literal", "co_await m_store.write(\"key\", value);", true},
        {"a QStringLiteral", "co_await dialog->ask(QStringLiteral(\"Excluir?\"));", true},
        {"a translated text", "co_await ask(tr(\"Sair\"), parent);", true},
        {"a braced list", "co_await invoke(m_messenger, channel, {});", true},
        {"a typed braced value", "co_await save(Options{true, 2});", true},
        {"a call in argument position", "co_await m_verify(email.trimmed(), password);", true},
        {"a nested call's argument", "co_await qCoro(reply.get()).waitForFinished();", true},
        {"a default-built value", "co_await fetch(token.value_or(QString()));", true},
        {"an object built by value", "co_await sleepFor(std::chrono::milliseconds(0));", true},
        {"an arithmetic result", "co_await page(offset + size, size);", true},
        {"a lambda across lines, after a comment",
         "co_await run( // the work\n    [&] {\n        return 1;\n    });", true},
        {"a call on a call's result", "co_await m_sync->api().send(makeRequest(id));", true},
        {"a lambda called in place", "co_await [&]() -> QCoro::Task<> { co_return; }();", true},
        {"a subscript built from a call", "co_await list[indexOf(id)].save();", true},
        {"a lambda beside the await in the call taking its result",
         "r = use([c] { go(c); }, co_await get(1));", true},
        {"a text beside an await nested in an argument",
         "show(format(co_await total()), QStringLiteral(\"R$\"));", true},
        {"names beside the await", "r = use(callback, co_await get(1), 2);", false},
        {"an object built once the await is over",
         "const auto listed = (co_await fetch(url, token)).value_or(QList<Issuer>{});", false},
        {"an await in a lambda's body, itself an argument",
         "runDetached([](QPointer<Page> page) -> QCoro::Task<> { co_await page->load(); }(this), "
         "tr(\"x\"));",
         false},
        {"names, members and constants",
         "co_await m_remote.cancel(token, with.base, *record, &QDialog::finished, 80, -1, 0.5, "
         "true, nullptr, Logging::logged, this, this->m_id, std::move(request));",
         false},
        {"a call without arguments on a member", "co_await m_services.sync->syncAll();", false},
        {"a task awaited by name", "co_return co_await std::move(task);", false},
        {"an awaited call in a condition", "if (co_await printed(text, 80)) {\n    go(\"x\");\n}",
         false},
        {"an awaited call followed by arithmetic", "total = co_await count(query) + tr(\"x\");",
         false},
        {"a template call", "co_await runOnWorker<Report>(std::move(job));", false},
        {"a co_await inside a comment or a text",
         "// co_await f(\"x\");\nlog(\"co_await g({})\");\n/* co_await h(tr(\"y\")) */", false},
        {"an operand with a raw text after it",
         "co_await ready;\nconst auto text = R\"(co_await f(\"x\"))\";", false},
        {"digit separators before a lambda", "co_await wait(1'000, done);", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QStringList found = temporariesInCoAwaits(QStringLiteral("features/x/a.cpp"),
                                                        QString::fromUtf8(row.source));
        // Compares only whether something was reported, not how many objects; on a mismatch the
        // reports found are printed along with the row's name.
        EXPECT_EQ(!found.isEmpty(), row.builds) << found.join(QLatin1Char('\n')).toStdString();
    }
}

TEST(CoAwaitOperandsTest, TheMessageNamesTheFileTheLineAndTheObject)
{
    const QStringList found = temporariesInCoAwaits(
        QStringLiteral("features/updater/application/update_provider.cpp"),
        QStringLiteral("void f()\n{\n    file = co_await m_source.download(url,\n"
                       "        QStringLiteral(\"a.exe\"), std::move(progress));\n}\n"));
    // Stops the test here on a wrong count, because `first()` needs a list that is not empty.
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first().toStdString(),
              "features/updater/application/update_provider.cpp:4: co_await m_source.download(url, "
              "QStringLiteral(\"a.exe\"), std::move(progress)) builds `QStringLiteral(\"a.exe\")`; "
              "name it before the await");
}

// Counts how often it is built (by any constructor) and destroyed.
struct Counted
{
    Counted(int &built, int &destroyed) : built(built), destroyed(destroyed) { ++built; }
    // Delegates to the counting constructor, so copies are counted as well. Declaring it also
    // suppresses the implicit move constructor, so moving an object that holds a `Counted` copies
    // it and is counted too.
    Counted(const Counted &other) : Counted(other.built, other.destroyed) {}
    ~Counted() { ++destroyed; }

    // References, so that all copies add to the same two counters, which must outlive them.
    int &built;
    int &destroyed;
};

// Takes both parameters by value, so the coroutine's frame holds its own callback, and calls it
// once before finishing.
QCoro::Task<std::optional<int>> callBack(QString, std::function<void(double)> progress)
{
    progress(0.5);
    co_return 1;
}

TEST(CoAwaitOperandsTest, ACallbackNamedBeforeTheAwaitIsDestroyedOnceForEachCopy)
{
    int built = 0;
    int destroyed = 0;
    double reported = 0;
    // The closure is a named local because its coroutine reaches the counters through the
    // closure's captures, which must live until the task has finished.
    const auto awaitWithCallback = [&]() -> QCoro::Task<> {
        const Counted counted(built, destroyed);
        QString address = QStringLiteral("https://releases.example/setup.exe");
        // Holds a copy of `counted`, so each copy and destruction of the callback shows in the
        // counters.
        auto progress = [counted, &reported](double fraction) { reported = fraction; };
        std::optional<int> result;
        result = co_await callBack(std::move(address), std::move(progress));
        EXPECT_EQ(result, 1);
    };
    fixtures::awaitTask(awaitWithCallback());
    EXPECT_EQ(reported, 0.5);
    // Shows that the callback did carry a copy; without one, the comparison below would prove
    // little.
    EXPECT_GT(built, 1) << "copied into the callback";
    // An extra destruction would make `destroyed` larger than `built`, and a leaked copy would
    // make it smaller.
    EXPECT_EQ(destroyed, built);
}

TEST(CoAwaitOperandsTest, NoSourceBuildsAnObjectInAnOperand)
{
    // The application, the engine and host, the tests and their support, and the benchmarks.
    const QString root = QStringLiteral(PELLACORDA_TEST_APP_SOURCE_DIR "/..");
    QStringList found;
    const QList<fixtures::SourceFile> sources = fixtures::sourceFilesUnder(
        root, {QStringLiteral("app"), QStringLiteral("engine"), QStringLiteral("host"),
               QStringLiteral("tests"), QStringLiteral("bench")});
    // The snippets in the tests above are string literals, which `codeOnly` blanks, so they cannot
    // count as findings.
    for (const fixtures::SourceFile &file : sources)
        found << temporariesInCoAwaits(file.path, file.text);
    // With no files read, `found` would be empty and the test would pass without checking
    // anything; this lower bound prevents that.
    EXPECT_GT(sources.size(), 100) << "the sources were not found under " << root.toStdString();
    EXPECT_TRUE(found.isEmpty()) << found.size() << " co_await operands build an object:\n"
                                 << found.join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace pellacorda

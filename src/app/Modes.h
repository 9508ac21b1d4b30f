#pragma once

#include <QStringList>
#include <QTextStream>

namespace brelwick::Modes {

// The composition root of each mode: the real platform objects are chosen here.

int setPassword(QTextStream& out);
int lock(int& argc, char** argv, const QStringList& arguments, QTextStream& out);
int preview(int& argc, char** argv, const QStringList& arguments, QTextStream& out);
int agent(int& argc, char** argv, const QStringList& arguments);
// The words that ask the running agent (AgentWords.cpp).
int agentLock(int& argc, char** argv);
int awake(int& argc, char** argv, const QStringList& arguments, QTextStream& out);

} // namespace brelwick::Modes

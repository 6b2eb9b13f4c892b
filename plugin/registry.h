// The process-wide registry of plugin records in use, and the linked lists
// it and the instance code keep. The registry functions are defined in
// registry.cpp.
#pragma once

#include "plugin/hostdata.h"

// The registry, made on the first call.
zvPluginRegistry* getPluginRegistry();
// The registry when one exists; never makes one.
zvPluginRegistry* currentPluginRegistry();
// Takes the registry out of reach, so that later queries find none, and
// hands it to the caller.
zvPluginRegistry* detachPluginRegistry();
// The text handed to init, init_instance and get_options: the registry's
// host_text, or an empty text while there is no registry.
const char* pluginHostText();

// Appends a record under name (copied), keeping library open for as long
// as the entry exists. False when an argument is NULL or when the record
// or a plugin of the same name is already listed.
bool addPluginRecList(zvPluginRegistry* registry, zvPluginRec* rec, const char* name,
                      void* library);
// The first registered record whose name is name in the sense of
// eqPluginName, or NULL.
zvPluginRec* searchPluginRecList(zvPluginRegistry* registry, const char* name);
// Whether the record is registered.
bool zvIsPluginInMemory(zvPluginRec* rec);
// Releases the entry's record (calling its free), unlinks and frees the
// entry, then closes its library.
void zvRemovePluginRecList(zvPluginRegistry* registry, zvPluginRecList* entry);
// Removes every entry, the most recently added first.
void zvFreeAllPluginRecList(zvPluginRegistry* registry);

// Whether two names name one plugin: their base names without the suffix
// are equal, byte for byte.
bool eqPluginName(const char* a, const char* b);

// Frees the plugin file list of the directory scan (discovery.cpp); the
// next scan makes it again.
void freePluginFileList(zvPluginRegistry* registry);

// The exit callback: releases every registered record and the registry,
// then the search list.
void pluginExitCB(void* data);

// A pointer as the number the traces print.
long addressNumber(const void* address);

// --- Linked lists ---------------------------------------------------------------

// The doubly linked lists of the host (the record list, the instance list):
// nodes with prev and next, reached from a head, kept in order of addition.
template <typename Node>
void appendNode(Node*& head, Node* node) {
  node->prev = nullptr;
  node->next = nullptr;
  if (head == nullptr) {
    head = node;
    return;
  }
  Node* last = head;
  while (last->next != nullptr) last = last->next;
  last->next = node;
  node->prev = last;
}

// Takes node out of the list; the head moves on when node was first.
template <typename Node>
void unlinkNode(Node*& head, Node* node) {
  if (node->prev != nullptr) {
    node->prev->next = node->next;
  } else {
    head = node->next;
  }
  if (node->next != nullptr) node->next->prev = node->prev;
}

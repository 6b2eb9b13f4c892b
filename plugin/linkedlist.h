// The doubly linked lists of the host (the record list, the instance list):
// nodes with prev and next, reached from a head, kept in order of addition.
#pragma once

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

; list workload, 40 rounds of: build a list of the numbers 0 to 299 by
; consing, reverse it, map over it to make an association list of
; squares, look every seventh key up in it; each round's answer is 1254264
(define (entry x) (cons x (* x x)))
(define (workround n)
  (let ((l '()) (s 0))
    (do ((i 0 (+ i 1))) ((= i n)) (set! l (cons i l)))
    (let* ((r (reverse l)) (a (map entry r)))
      (do ((k 0 (+ k 7))) ((>= k n)) (set! s (+ s (cdr (assv k a)))))
      (+ s (length a) (car r) (car l)))))
(define total 0)
(do ((j 0 (+ j 1))) ((= j 40)) (set! total (+ total (workround 300))))
(cond ((= total (* 40 1254264)) (display "ok") (newline) (quit 0))
      (else (display total) (newline) (quit 1)))

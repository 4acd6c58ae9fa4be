; list workload, 40 rounds of: build a list of the numbers 0 to 299 by
; pushing, reverse it, map over it to make an association list of
; squares, look every seventh key up in it; each round's answer is 1254264
(define (entry x) (list x (* x x)))
(define (workround n)
  (let ((l '()) (r '()) (a '()) (s 0))
    (for (i 0 (- n 1)) (push i l))
    (setq r (reverse (copy l)))
    (setq a (map entry r))
    (for (k 0 (- n 1) 7) (inc s (last (assoc k a))))
    (+ s (length a) (first r) (first l))))
(set 'total 0)
(dotimes (j 40) (inc total (workround 300)))
(if (= total (* 40 1254264)) (begin (println "ok") (exit 0)))
(println total)
(exit 1)
